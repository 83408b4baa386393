#pragma once

namespace VXApp {

// The errors a run with pretended errors (a tester's setting) fakes: each
// operation draws one in a hundred for each error it can fail with, and the
// draw is logged as "Faking ..." so a log shows which failures were made up.
enum class EPretendedError { None, OutOfSpace, AccessDenied, Other };

// withOther: the operation can also fail with an error of no named kind.
EPretendedError drawPretendedError(bool withOther);

}  // namespace VXApp
