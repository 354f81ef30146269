// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>

class QWidget;

namespace kelvo {

// One compiled form: its name and what builds it (InterfaceFile::load on its `Ui::` class).
struct CompiledForm {
    const char *name;
    QWidget *(*build)(QWidget *parent);
};

// Every form the build compiled in, sorted by name. The build writes the table from the forms it
// finds (FormRegistry.cpp.in), so a form added to resources/ui is in it without a line of code.
std::span<const CompiledForm> compiledForms();

} // namespace kelvo
