#include "flow/recorderguide/RecorderGuideRouter.h"

#include "flow/recorderguide/RecorderGuideVC.h"

namespace kelvo {

RecorderGuideRouter::RecorderGuideRouter(RecorderGuideVC *presentingViewController)
    : presentingViewController(presentingViewController)
{
}

RecorderGuideVC *RecorderGuideRouter::createModule()
{
    auto *view = new RecorderGuideVC;
    view->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    return view;
}

void RecorderGuideRouter::next()
{
}

} // namespace kelvo
