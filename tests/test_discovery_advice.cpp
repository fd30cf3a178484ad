// The second line of a failed run's error: the address and what happened there.
#include "discovery/RunAdvice.h"
#include "platform/Exceptions.h"
#include "snmp/SnmpSession.h"
#include "snmp/vtSNMPLib.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// The ending for SNMP v1 and v2c, where a community string grants access.
const std::string Check = "check the address, the community, and that the switch allows SNMP from this host.";
// The ending for SNMP v3, which has users with passphrases in place of a community.
const std::string CheckUser =
    "check the address, the user name and its passphrases, and that the switch allows SNMP from this host.";

struct TAdviceCase {
    const char* Name;
    // A factory and not the error itself: GoogleTest copies its parameters, and a unique_ptr
    // cannot be copied. Each run of the test builds its own exception.
    std::function<std::unique_ptr<std::exception>()> Error;
    std::string Host;
    int Port;
    // Empty when there is nothing to add to the error's own text.
    std::string Advice;
    // Comes last and has a default, so the cases for v1 can leave it out.
    TSnmpVersion Version = TSnmpVersion::V1;
};

void PrintTo(const TAdviceCase& c, std::ostream* os) {
    *os << c.Name;
}

class RunErrorAdviceTest : public testing::TestWithParam<TAdviceCase> {};

TEST_P(RunErrorAdviceTest, NamesTheAddressAndWhatHappened) {
    // The error is passed on as a std::exception reference, so its dynamic type has to tell the
    // function which kind of failure it was.
    const auto error = GetParam().Error();
    EXPECT_EQ(RunErrorAdvice(*error, GetParam().Host, GetParam().Port, GetParam().Version),
              GetParam().Advice);
}

// The arguments are taken by value and copied into the lambda, so they are still valid when the
// test calls it long after Make has returned.
template <class E, class... Args> std::function<std::unique_ptr<std::exception>()> Make(Args... args) {
    return [=] { return std::make_unique<E>(args...); };
}

// The timeout is given in milliseconds and shown in seconds without trailing zeros: 5000 gives "5
// s", 1500 gives "1.5 s" and 150 gives "0.15 s". One try is written in the singular. A refusal
// mentions neither tries nor credentials, so its text is the same for v3. Where the device did
// answer, with a report or an error status, or where the error is of another kind, advice about
// the address would mislead and the text is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunErrorAdviceTest,
    testing::Values(
        TAdviceCase{"Refused", Make<EvtSNMPNoAnswer>(std::string("retries"), true, 3, 5000), "192.0.2.7", 161,
                    "192.0.2.7 refused the request at once: nothing listens on UDP port 161 there."},
        TAdviceCase{"RefusedOnAnotherPort", Make<EvtSNMPNoAnswer>(std::string("retries"), true, 1, 5000),
                    "127.0.0.10", 1161,
                    "127.0.0.10 refused the request at once: nothing listens on UDP port 1161 there."},
        TAdviceCase{"NoAnswerDefault", Make<EvtSNMPNoAnswer>(std::string("retries"), false, 3, 5000),
                    "192.0.2.7", 161, "No answer from 192.0.2.7 after 3 tries of 5 s: " + Check},
        TAdviceCase{"NoAnswerOneShortTry", Make<EvtSNMPNoAnswer>(std::string("retries"), false, 1, 150),
                    "switch-1", 161, "No answer from switch-1 after 1 try of 0.15 s: " + Check},
        TAdviceCase{"NoAnswerFractionOfASecond",
                    Make<EvtSNMPNoAnswer>(std::string("retries"), false, 2, 1500), "127.0.0.10", 161,
                    "No answer from 127.0.0.10 after 2 tries of 1.5 s: " + Check},
        TAdviceCase{"NoAnswerV2c", Make<EvtSNMPNoAnswer>(std::string("retries"), false, 3, 5000), "192.0.2.7",
                    161, "No answer from 192.0.2.7 after 3 tries of 5 s: " + Check, TSnmpVersion::V2c},
        TAdviceCase{"NoAnswerV3", Make<EvtSNMPNoAnswer>(std::string("retries"), false, 2, 1500), "192.0.2.7",
                    161, "No answer from 192.0.2.7 after 2 tries of 1.5 s: " + CheckUser, TSnmpVersion::V3},
        TAdviceCase{"RefusedV3", Make<EvtSNMPNoAnswer>(std::string("retries"), true, 2, 1500), "192.0.2.7",
                    161, "192.0.2.7 refused the request at once: nothing listens on UDP port 161 there.",
                    TSnmpVersion::V3},
        TAdviceCase{"ReportV3", Make<EvtSNMPReport>(TUsmReportKind::UnknownUserName, std::string("unknown")),
                    "192.0.2.7", 161, "", TSnmpVersion::V3},
        TAdviceCase{"AnswerWithAnErrorStatus", Make<EvtSNMPErrorStatus>(5, 1, std::string("127.0.0.10")),
                    "127.0.0.10", 161, ""},
        TAdviceCase{"NoDeviceFound", Make<vt::Exception>(std::string("No device found")), "127.0.0.10", 161,
                    ""},
        TAdviceCase{"ListIndex", Make<vt::EListError>(std::string("List index out of bounds (3)")),
                    "127.0.0.10", 161, ""}),
    [](const auto& p) { return std::string(p.param.Name); });

} // namespace
