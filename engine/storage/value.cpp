/*
 * Reads a stored value by asking the variant for exactly one alternative, so a type mismatch gives
 * the fallback or an empty object, not a conversion or an exception. Equality builds on the same
 * accessors: it compares types first, after which the fallbacks can no longer come into play.
 */
#include "engine/storage/value.h"

#include <bit>

namespace engine {
namespace {
bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
}  // namespace

double Value::number(double fallback) const {
  const double* v = std::get_if<double>(&data_);
  return v ? *v : fallback;
}

int32_t Value::integer(int32_t fallback) const {
  const int32_t* v = std::get_if<int32_t>(&data_);
  return v ? *v : fallback;
}

bool Value::boolean(bool fallback) const {
  const bool* v = std::get_if<bool>(&data_);
  return v ? *v : fallback;
}

const std::string& Value::string() const {
  // Static because the method returns a reference: the object must outlive the call, and all
  // mismatches share this one empty string.
  static const std::string kEmpty;
  const std::string* v = std::get_if<std::string>(&data_);
  return v ? *v : kEmpty;
}

const std::vector<double>& Value::numberList() const {
  static const std::vector<double> kEmpty;
  const std::vector<double>* v = std::get_if<std::vector<double>>(&data_);
  return v ? *v : kEmpty;
}

bool operator==(const Value& a, const Value& b) {
  // An Int 1 and a Number 1.0 differ here, before their contents are looked at.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Value::Type::None: return true;
    case Value::Type::Number: return sameBits(a.number(), b.number());
    case Value::Type::Int: return a.integer() == b.integer();
    case Value::Type::Bool: return a.boolean() == b.boolean();
    case Value::Type::String: return a.string() == b.string();
    case Value::Type::NumberList: {
      const auto& x = a.numberList();
      const auto& y = b.numberList();
      // Sizes must match first, as the loop indexes both lists by the length of x.
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!sameBits(x[i], y[i])) return false;
      return true;
    }
  }
  return false;
}

const char* typeName(Value::Type type) {
  switch (type) {
    case Value::Type::None: return "None";
    case Value::Type::Number: return "Number";
    case Value::Type::Int: return "Int";
    case Value::Type::Bool: return "Bool";
    case Value::Type::String: return "String";
    case Value::Type::NumberList: return "NumberList";
  }
  return "?";
}

}  // namespace engine
