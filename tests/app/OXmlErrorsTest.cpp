// The XML error handler: only fatal errors count, the message shown once in its
// window, cut to the buffer, hidden while identifying, raised as kSilentAbort.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Orvex.h"
#include "foundation/OFail.h"
#include "tests/support/WindowDriver.h"

namespace {

// The handler's state (gQuiet, the remembered failure, the message proc and libxml2's own error
// hook) belongs to the process and not to a test. The constructor therefore starts from a known
// state, and the destructor unhooks everything so that a failed test leaves nothing for the next
// one.
class XmlErrorHandlerTest : public ::testing::Test {
 protected:
  XmlErrorHandlerTest() {
    gQuiet = 0;
    ResetXmlFailure();
    SetXmlMessageProc(ShowXmlMessage);  // as start-up sets it
    driver.TakeDefaults("MessageWindow");
  }
  ~XmlErrorHandlerTest() override {
    gQuiet = 0;
    ResetXmlFailure();
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    SetXmlMessageProc(nullptr);
  }

  // Hands the handler an error directly, without a parse. Zeroing the record first leaves level
  // and message as the only fields with a value.
  static void Report(int level, const char* message) {
    xmlError error;
    std::memset(&error, 0, sizeof error);
    error.level = static_cast<xmlErrorLevel>(level);
    error.message = const_cast<char*>(message);
    XmlErrorHandler(nullptr, &error);
  }

  // Gives the code that ThrowIfXmlFailed raises, or 0 when it returns normally. Raising also uses
  // the failure up, so a second call right after the first gives 0.
  static int16_t RaisedCode() {
    try {
      ThrowIfXmlFailed();
    } catch (const CFail& fail) {
      EXPECT_STREQ(fail.fUnitName, "Orvex");
      return fail.fCode;
    }
    return 0;
  }

  std::vector<WindowDriver::Message> Alerts() const { return driver.Messages(); }

  WindowDriver driver;
};

TEST_F(XmlErrorHandlerTest, OnlyFatalErrorsCount) {
  Report(XML_ERR_NONE, "none\n");
  Report(XML_ERR_WARNING, "warning\n");
  Report(XML_ERR_ERROR, "error\n");
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(RaisedCode(), 0);
}

TEST_F(XmlErrorHandlerTest, AFatalErrorShowsItsMessageWithoutTheLineFeedAndIsRaisedOnce) {
  Report(XML_ERR_FATAL, "Premature end of data\n");
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].text, "Premature end of data");
  // Style 1: the error icon and one button.
  EXPECT_EQ(Alerts()[0].icon, LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_HAND)));
  EXPECT_EQ(Alerts()[0].buttons, std::vector<int>{kFirstButton});
  EXPECT_EQ(Alerts()[0].caption, "Message");
  EXPECT_EQ(Alerts()[0].detail, "");
  EXPECT_EQ(RaisedCode(), kSilentAbort);
  EXPECT_EQ(RaisedCode(), 0);
}

// The last character is dropped whatever it is: "x" comes out empty just as a lone line feed
// would. 600 letters give 510, which fits a cut to 511 and then the loss of one.
TEST_F(XmlErrorHandlerTest, MessagesAreCutToTheBufferAndEmptyOnesStayEmpty) {
  struct Case {
    std::string message;
    std::string shown;
  } cases[] = {
      {std::string(600, 'm'), std::string(510, 'm')},
      {"", ""},
      {"x", ""},
      // A parser's message is data, never a format.
      {"bad %s %d%%\n", "bad %s %d%%"},
  };
  for (const Case& c : cases) {
    // Both resets are needed in each round: the list of shown windows would keep growing, and a
    // failure still standing would keep the next message from being shown.
    driver.ForgetShown();
    ResetXmlFailure();
    Report(XML_ERR_FATAL, c.message.c_str());
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].text, c.shown);
  }
  driver.ForgetShown();
  ResetXmlFailure();
  Report(XML_ERR_FATAL, nullptr);
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].text, "");
}

TEST_F(XmlErrorHandlerTest, WhileIdentifyingNothingIsShownButTheFailureStands) {
  gQuiet = 1;
  Report(XML_ERR_FATAL, "not XML\n");
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(RaisedCode(), kSilentAbort);
}

TEST_F(XmlErrorHandlerTest, OneParseShowsOnlyItsFirstFatalError) {
  xmlSetStructuredErrorFunc(nullptr, XmlErrorHandler);
  const char broken[] = "<a><b></a><c></d>";
  // The length leaves out the array's closing zero byte, so the parser gets just the 17 characters
  // of markup.
  xmlDocPtr doc = xmlReadMemory(broken, int(sizeof broken - 1), "broken.xml", nullptr, 0);
  EXPECT_EQ(doc, nullptr);
  if (doc) xmlFreeDoc(doc);
  EXPECT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(RaisedCode(), kSilentAbort);

  // A reset before the next parse: its first error is shown again.
  ResetXmlFailure();
  doc = xmlReadMemory(broken, int(sizeof broken - 1), "broken.xml", nullptr, 0);
  if (doc) xmlFreeDoc(doc);
  // The driver was not told to forget, so 2 is the total of both parses, one window each.
  EXPECT_EQ(Alerts().size(), 2u);
}

}  // namespace
