/*
 * Gives the CONFIG constants their values; each macro keeps a value from the build's -D flags and
 * otherwise takes the default written here.
 */
#include "CONFIG.h"

#ifndef TOVU_SHARE_ICON_URL
#define TOVU_SHARE_ICON_URL "https://quillmere.example/tovu/share-icon.png"
#endif
#ifndef TOVU_PKG
#define TOVU_PKG "com.quillmere.tovu"
#endif
#ifndef TOVU_SHARE_TITLE
#define TOVU_SHARE_TITLE "兔兔闯神话13"
#endif
#ifndef TOVU_SHARE_CONTENT
#define TOVU_SHARE_CONTENT "补天缺块石头、射日少支箭、白虎洞里迷了路，小兔子的爆笑神话之旅尽在《兔兔闯神话》！"
#endif
#ifndef TOVU_SHARE_URL
#define TOVU_SHARE_URL "https://quillmere.example/tovu"
#endif

const std::string CONFIG::SHARE_ICON_URL = TOVU_SHARE_ICON_URL;
// No macro stands behind this one, so a build flag cannot rename the store.
const std::string CONFIG::SAVE_ID = "com.quillmere.tovu13.0";
const std::string CONFIG::PKG = TOVU_PKG;
const std::string CONFIG::SHARE_TITLE = TOVU_SHARE_TITLE;
const std::string CONFIG::SHARE_CONTENT = TOVU_SHARE_CONTENT;
const std::string CONFIG::SHARE_URL = TOVU_SHARE_URL;
