#include <doctest/doctest.h>

#include <new>
#include <string>

#include "hostclient/HostRuntime.h"
#include "hostclient/HostString.h"
#include "kx/orka/exception/Exceptions.h"
#include "kx/strata/exception/FbwfExceptions.h"
#include "kx/strata/fbwf/ExportFrame.h"
#include "support/TestSupport.h"

using namespace kx::orka::exception;
using namespace kx::strata::exception;
using kx::strata::fbwf::RunExport;

namespace {

struct Outcome {
    std::int32_t status;
    std::string error; // the error handle's text afterwards
};

// An export whose list is FBWFNotEnabled, InvalidArgument, FBWFUnknownError
// and whose body throws what `thrower` throws.
template <class Thrower>
Outcome Run(const hostclient::HostRuntime& runtime, Thrower thrower)
{
    const hostclient::HostString error(runtime, "sentinel");
    const std::int32_t status = RunExport<FBWFNotEnabled, InvalidArgument, FBWFUnknownError>(999, error.Get(), thrower);
    return {status, error.Text()};
}

} // namespace

TEST_CASE("the frame writes the description of a listed class or one derived from it, and nothing else")
{
    // Loaded for this case only: other cases need the runtime module absent.
    const hostclient::HostRuntime runtime(testsupport::ProgramDirectory());
    CHECK(Run(runtime, [] {}).status == 0);
    CHECK(Run(runtime, [] {}).error == "sentinel");

    const Outcome first = Run(runtime, [] { throw FBWFNotEnabled(); });
    CHECK(first.status == -311040);
    CHECK(first.error == FBWFNotEnabled().what());

    const Outcome last = Run(runtime, [] { throw FBWFUnknownError(kx::orka::TaskString("(1359)")); });
    CHECK(last.status == -311051);
    CHECK(last.error == "FBWF returned an unknown error.(1359)");

    // InvalidArgument2 derives from the listed InvalidArgument.
    const Outcome derived = Run(runtime, [] { throw InvalidArgument2("null flag pointer"); });
    CHECK(derived.status == static_cast<std::int32_t>(0x8ABC700Fu));
    CHECK(derived.error == "Invalid argument(s): null flag pointer");

    // Past the list: reported, the status the report derives, the handle as it was.
    const Outcome unlisted = Run(runtime, [] { throw FBWFFileNotFound(); });
    CHECK(unlisted.status == -311042);
    CHECK(unlisted.error == "sentinel");

    const Outcome standard = Run(runtime, [] { throw std::bad_alloc(); });
    CHECK(standard.status == 2);
    CHECK(standard.error == "sentinel");

    const Outcome foreign = Run(runtime, [] { throw 42; });
    CHECK(foreign.status == static_cast<std::int32_t>(0x80004005u));
    CHECK(foreign.error == "sentinel");
}
