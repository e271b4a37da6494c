// Fixed settings of the build: what every share sends and the name of the saved-state store.
//   tovusdk->share(text, title, CONFIG::SHARE_ICON_URL, CONFIG::SHARE_URL, CONFIG::PKG);
// The share values can be replaced at build time (-DTOVU_SHARE_URL="..." and friends);
// the store name never changes, or players would lose their progress.
// Defined in CONFIG.cpp: do not read them from another file's static initialiser.
#pragma once
#include <string>

struct CONFIG {
  static const std::string SHARE_ICON_URL;  // icon picture sent with every share
  static const std::string SAVE_ID;         // saved-state store name
  static const std::string PKG;             // package id, last share argument
  static const std::string SHARE_TITLE;     // default title of a general share
  static const std::string SHARE_CONTENT;   // default text of a general share
  static const std::string SHARE_URL;       // default link of every share
};
