// Try::doFunc runs a call and swallows its failure with one console line.
//   Try::doFunc("show ad", [] { TovuSDKConfig::tovusdk->showAd(); });
#pragma once
#include <functional>
#include <string>

class Try {
 public:
  // Runs fun; if it throws, writes "尝试调用" + tips to the console and returns normally.
  static void doFunc(const std::string& tips, const std::function<void()>& fun);
};
