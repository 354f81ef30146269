// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace kelvo {

// Registers the SDK's own controls with InterfaceFile, so that forms may name them. Registering
// again replaces the factories with the same ones.
void registerSdkControls();

} // namespace kelvo
