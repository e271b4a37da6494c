// The default extension: not there. The bridge then opens no context and sends nothing.
#pragma once
#include "sdk/Extension.h"

namespace sdk {

class NoExtension : public Extension {
 public:
  std::string kind() const override { return "none"; }
  bool available() const override { return false; }
  ExtValue call(const std::string&, const std::vector<ExtValue>&) override { return {}; }
};

}  // namespace sdk
