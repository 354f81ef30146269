// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace kelvo {

// The ui layer's start-up: what must be in place before a screen loads its interface file, namely
// the SDK's own controls registered with InterfaceFile so that the forms can name them. Every
// type that loads a form naming them runs it as it is built (MainVC and so every flow screen,
// OutOfServiceVC, MeidaUploading): the first run does the work, later runs return at once.
void startUi();

} // namespace kelvo
