// The edge of every program: an exception that no layer caught ends the program
// with exit code 1 and its reason on standard error, never with an abort.
#include "platform/std_streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tarvik {
namespace {

struct EscapedCase {
    std::string strName;
    std::function<int()> body;
    std::string strStderr;  // a regular expression the standard error must match
};

TEST(RunProgramMainTest, AnExceptionThatEscapesTheBodyEndsTheProgramWithExitCode1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const EscapedCase cases[] = {
        {"stream error", []() -> int { throw std::system_error(EIO, std::generic_category(), "print"); },
         "^prog: print: "},
        {"runtime error", []() -> int { throw std::runtime_error("a fault no layer caught"); },
         "^prog: a fault no layer caught\n$"},
        {"no memory", []() -> int { throw std::bad_alloc(); }, "^prog: std::bad_alloc\n$"},
        {"not a standard exception", []() -> int { throw 42; }, "^$"},
    };
    for (const EscapedCase& c : cases) {
        SCOPED_TRACE(c.strName);
        EXPECT_EXIT(std::_Exit(RunProgramMain("prog", c.body)), testing::ExitedWithCode(1), c.strStderr);
    }
}

}  // namespace
}  // namespace tarvik
