// What a daemon logs of a stop signal that the test process sent it (os::StoppingLine), for
// the rows that stop a daemon and read who it says stopped it.
#pragma once

#include <string>

namespace test_support {

// The start of that line for `signal` ("SIGTERM"): this process named by its id, its name and
// its user, and the first of its parents by its id, up to the quote that opens that parent's
// name: "stopping: SIGTERM sent by process 4242 'name' of user 0 (its parents: 4200 '".
std::string StoppingLineFromHere(const std::string& signal);

// The last line of `log` that holds "stopping: ", from there to the line's end; "" when none.
std::string StoppingLineIn(const std::string& log);

}  // namespace test_support
