// The red error page: shows a failure of a screen's set-up until the next screen change.
#pragma once
#include <string>

#include "game/ToolsRef.h"

class DebugMessage : public ToolsRef {
  TOVU_CLASS(DebugMessage)

 public:
  // data[0]: the error, as std::string or std::exception_ptr.
  void onData(const DataList& data) override;
  void onInit() override;
  const std::string& message() const { return _message; }

 private:
  std::string _message;
};
