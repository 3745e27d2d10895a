// A private temporary folder that stands in for the user's home while a test
// runs: HOME and the XDG folders point into it, and it is removed afterwards.
#pragma once

#include <string>

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& Path() const { return fPath; }
  // Path of a file or folder inside the temporary home.
  std::string Join(const std::string& relative) const;

 private:
  std::string fPath;
  std::string fSaved[4];
  bool fHad[4];
};
