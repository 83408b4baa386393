#pragma once

namespace Application {

// The command line as the GUI toolkit received it, published by the
// application object before the controller is created: argc entries of
// UTF-8 text followed by a null pointer. Null until then.
extern int argc;
extern char** argv;

}  // namespace Application
