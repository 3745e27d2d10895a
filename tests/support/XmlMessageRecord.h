// Takes the messages that the XML error handler shows, in place of the
// program's alert, from its construction to its end. One at a time.
#pragma once

#include <string>
#include <vector>

#include "foundation/OXmlErrors.h"

class XmlMessageRecord {
 public:
  XmlMessageRecord() {
    Current() = this;
    SetXmlMessageProc(&Take);
  }
  ~XmlMessageRecord() {
    SetXmlMessageProc(nullptr);
    Current() = nullptr;
  }
  XmlMessageRecord(const XmlMessageRecord&) = delete;
  XmlMessageRecord& operator=(const XmlMessageRecord&) = delete;

  std::vector<std::string> messages;

 private:
  static XmlMessageRecord*& Current() {
    static XmlMessageRecord* current = nullptr;
    return current;
  }
  static void Take(const char* message) {
    if (Current()) Current()->messages.push_back(message ? message : "");
  }
};
