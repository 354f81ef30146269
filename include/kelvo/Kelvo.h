#pragma once

// The headers a host application includes to embed the SDK.
#define KELVO_VERSION "0.1.0"
