// One stored value: absent, a 64-bit real, a 32-bit integer, a boolean, a UTF-8 string or a
// list of reals. The type is part of the value and survives a restart unchanged.
//   engine::Value gold = int32_t{120};         // Int
//   engine::Value volume = 0.75;               // Number
//   if (v.isInt()) total += v.integer();
//   double d = v.number(1.0);                  // 1.0 unless v holds a Number
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Value {
 public:
  enum class Type : uint8_t { None, Number, Int, Bool, String, NumberList };

  Value() = default;
  Value(double v) : data_(v) {}
  Value(int32_t v) : data_(v) {}
  Value(bool v) : data_(v) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(std::string_view v) : data_(std::string(v)) {}
  // Without this a string literal would silently become a Bool.
  Value(const char* v) : data_(std::string(v ? v : "")) {}
  Value(std::vector<double> v) : data_(std::move(v)) {}

  Type type() const { return static_cast<Type>(data_.index()); }
  bool isNone() const { return type() == Type::None; }
  bool isNumber() const { return type() == Type::Number; }
  bool isInt() const { return type() == Type::Int; }
  bool isBool() const { return type() == Type::Bool; }
  bool isString() const { return type() == Type::String; }
  bool isNumberList() const { return type() == Type::NumberList; }

  // Each accessor returns the stored value when the type matches, else the fallback:
  // no conversions here, the game layer decides how an Int reads as a Number.
  double number(double fallback = 0) const;
  int32_t integer(int32_t fallback = 0) const;
  bool boolean(bool fallback = false) const;
  const std::string& string() const;                // empty unless a String
  const std::vector<double>& numberList() const;    // empty unless a NumberList

  // Same type and same content; reals compare by bit pattern, so NaN equals the same NaN
  // and -0.0 differs from 0.0 (what "reads back unchanged" means).
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, double, int32_t, bool, std::string, std::vector<double>> data_;
};

// "None", "Number", ... for log lines.
const char* typeName(Value::Type type);

}  // namespace engine
