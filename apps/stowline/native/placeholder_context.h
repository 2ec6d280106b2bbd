#pragma once
// A minimal application context: the identity, window "main" and a one-line page.

#include "host/context.h"

namespace stowline {

host::Context app_context();

}  // namespace stowline
