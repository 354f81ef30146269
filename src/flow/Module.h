// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/presentation/ViewController.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <type_traits>
#include <utility>

// How every module of the flow is put together: a screen owns its presenter; the presenter owns
// its interactor and router; each reference back up (presenter to screen, interactor to
// presenter, router to screen) is weak.
namespace kelvo::flow {

// The presenter's side of a module's view-to-presenter interface `VTP`: its screen (held weakly,
// through the screen's QObject, so that view() is nullptr once the screen has gone), its
// interactor and, when the module has one, its router.
template <typename VTP>
class Presenter : public VTP {
public:
    using View = std::remove_pointer_t<decltype(std::declval<const VTP &>().view())>;
    using InteractorInterface = typename decltype(std::declval<const VTP &>().interactor())::element_type;

    View *view() const override { return m_viewObject ? m_view : nullptr; }
    void setView(View *view) override
    {
        m_view = view;
        m_viewObject = dynamic_cast<QObject *>(view);
    }
    std::shared_ptr<InteractorInterface> interactor() const override { return m_interactor; }
    void setInteractor(std::shared_ptr<InteractorInterface> interactor) override
    {
        m_interactor = std::move(interactor);
    }

protected:
    // The screen's object: a context for work that belongs to the screen (MainQueue).
    QObject *viewObject() const { return m_viewObject; }

    View *m_view = nullptr;
    QPointer<QObject> m_viewObject;
    std::shared_ptr<InteractorInterface> m_interactor;
};

template <typename VTP>
class RoutedPresenter : public Presenter<VTP> {
public:
    using Router = typename decltype(std::declval<const VTP &>().router())::element_type;

    std::shared_ptr<Router> router() const override { return m_router; }
    void setRouter(std::shared_ptr<Router> router) override { m_router = std::move(router); }

protected:
    std::shared_ptr<Router> m_router;
};

// A router: the screen it presents the next module from, held weakly (the presentation stack
// owns it), as the side of its presenter-to-router interface `PTR`.
template <typename PTR, typename Screen>
class Router : public PTR {
public:
    explicit Router(Screen *presentingViewController) : presentingViewController(presentingViewController) {}

    QPointer<Screen> presentingViewController;
};

// The interactor's side of its presenter-to-interactor interface `PTI`: the presenter, weakly.
template <typename PTI>
class Interactor : public PTI {
public:
    using Output = typename decltype(std::declval<const PTI &>().presenter())::element_type;

    explicit Interactor(std::weak_ptr<Output> presenter) : m_presenter(std::move(presenter)) {}

    std::weak_ptr<Output> presenter() const override { return m_presenter; }
    void setPresenter(std::weak_ptr<Output> presenter) override { m_presenter = std::move(presenter); }

protected:
    std::weak_ptr<Output> m_presenter;
};

// The presenter of the interactor that `interactor` names, while both are alive: what a request's
// callbacks reach it through, since they hold the interactor weakly and it holds its presenter so.
template <typename InteractorType>
auto presenterOf(const std::weak_ptr<InteractorType> &interactor)
{
    const std::shared_ptr<InteractorType> self = interactor.lock();
    return self ? self->presenter().lock() : nullptr;
}

// A new module: the screen (its view loads from the interface file named after its type), its
// presenter, interactor and router (when the module has one), wired in that order: screen to
// presenter, presenter to screen, router, interactor. The screen is returned unpresented; the
// caller owns it until it is presented.
template <typename Screen, typename PresenterType, typename InteractorType, typename RouterType = void>
Screen *assemble(ModalPresentationStyle style = ModalPresentationStyle::fullScreen)
{
    auto *view = new Screen;
    view->setModalPresentationStyle(style);
    auto presenter = std::make_shared<PresenterType>();
    auto interactor = std::make_shared<InteractorType>(presenter);
    view->viewToPresnter = presenter;
    presenter->setView(view);
    if constexpr (!std::is_void_v<RouterType>)
        presenter->setRouter(std::make_shared<RouterType>(view));
    presenter->setInteractor(interactor);
    return view;
}

} // namespace kelvo::flow
