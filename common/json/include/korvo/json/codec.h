#pragma once
// The record codec: a record is declared once and gets from that declaration
//   - reading from JSON text (positions in errors, duplicate keys refused,
//     127 nesting levels at most, only whitespace after the value),
//   - reading from an already parsed nlohmann::json value (no positions; the value's
//     objects already hold one member per key, in ascending key order),
//   - writing as compact JSON text.
//
// Declaring a record: a plain struct with one static json_record() that lists its
// fields in declaration order. A std::optional member is an optional field (absent
// or null gives no value, written as null); every other member is required.
//
//   struct RepositoryConfig {
//     std::string korvo_repository_url;
//     std::optional<std::string> last_updated;
//     bool is_valid = false;
//
//     static constexpr auto json_record() {
//       using R = RepositoryConfig;
//       return korvo::json::record("RepositoryConfig",
//                                  korvo::json::field("korvo_repository_url", &R::korvo_repository_url),
//                                  korvo::json::field("last_updated", &R::last_updated),
//                                  korvo::json::field("is_valid", &R::is_valid));
//     }
//   };
//
// Field and value types: std::string, bool, the fixed-width integer types (their
// range is checked; messages name them "u16", "i64", ...), std::optional<T>,
// std::vector<T>, records, and nlohmann::json for a raw JSON value.
//
// Using it:
//
//   auto cfg  = korvo::json::from_text<RepositoryConfig>(text);           // Result<RepositoryConfig>
//   auto list = korvo::json::from_value<std::vector<Pkg>>(parsed);        // Result<std::vector<Pkg>>
//   auto name = korvo::json::from_value<std::string>(arg);  // "invalid type: null, expected a string"
//   std::string body = korvo::json::to_text(cfg.value());                 // compact JSON
//   korvo::json::write(body, other);                                      // appends
//
// To read a value in the middle of a larger text, make a TextReader over the text and
// call korvo::json::read(reader, value); reader.error() then gives the message with
// its position.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "korvo/result.h"

namespace korvo::json {

// ---------------------------------------------------------------------------
// Declaring records

template <class R, class T>
struct Field {
  std::string_view name;
  T R::*member;
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view name, T R::*member) {
  return {name, member};
}

template <class R, class... Ts>
struct RecordSpec {
  std::string_view name;
  std::tuple<Field<R, Ts>...> fields;
  static constexpr std::size_t size = sizeof...(Ts);
  using Types = std::tuple<Ts...>;
};

template <class R, class... Ts>
constexpr RecordSpec<R, Ts...> record(std::string_view name, Field<R, Ts>... fields) {
  return {name, std::tuple<Field<R, Ts>...>(fields...)};
}

template <class T>
concept Record = requires { T::json_record(); };

// ---------------------------------------------------------------------------
// A number as read from JSON text: non-negative integers that fit in 64 bits are
// unsigned, negative ones that fit are signed, everything else is a double.
struct Number {
  enum Kind { kUnsigned, kSigned, kFloat } kind = kUnsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

// ---------------------------------------------------------------------------
// The position-tracking reader of JSON text. The codec reads records straight from
// it, without building a parsed value first. Its lower-level members are the
// building blocks of the codec's templates below.
class TextReader {
 public:
  explicit TextReader(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  bool failed() const { return failed_; }
  // The first error, followed by " at line {line} column {column}".
  std::string error() const;
  // Checks that only whitespace is left ("trailing characters" otherwise).
  bool finish();

  // ----- building blocks -----
  // Skips whitespace and returns the next byte, or -1 at the end of the text.
  int peek() {
    while (p_ != end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
      ++p_;
    }
    return -1;
  }
  void eat() { ++p_; }

  // Errors: the first one recorded wins. Each returns false.
  bool fail_here(std::string message);   // at the reading position
  bool fail_peek(std::string message);   // at the byte just looked at
  bool fail_later(std::string message);  // position given by fix_position()
  void fix_position();                   // places a fail_later() error here

  // Nesting: enter() before consuming '[' or '{' (false past 127 levels).
  bool enter();
  void leave() { ++remaining_depth_; }

  // Reads the rest of a string whose opening quote was eaten.
  bool read_string(std::string& out);
  // Reads the rest of the literal whose first byte was eaten ("ull", "rue", "alse").
  bool read_ident(std::string_view rest);
  // Reads a number; a leading '-' has been eaten when !positive.
  bool read_number(bool positive, Number& n);
  // Skips one well-formed value of any kind.
  bool skip_value();
  // The value ahead has the wrong type: "invalid type: {found}, expected {expected}".
  bool invalid_type(std::string_view expected);

  // Arrays: after '[' was eaten. Returns 1 when an element follows, 0 at ']', -1 on error.
  int next_element(bool& first);
  // Ends an array after its elements were read; `ok` tells whether they were.
  bool end_array(bool ok);
  // Objects: after '{' was eaten. Returns 1 with the key, 0 at '}', -1 on error.
  // The key stays valid until the next read.
  int next_key(bool& first, std::string_view& key);
  bool read_colon();
  bool end_object(bool ok);

 private:
  bool read_escape(std::string& out);
  bool skip_string();
  bool scan_number(bool& is_float, std::uint64_t& value);

  const char* begin_;
  const char* p_;
  const char* end_;
  int remaining_depth_ = 128;
  bool failed_ = false;
  std::ptrdiff_t error_at_ = -1;
  std::string message_;
  std::string scratch_;
};

// Reads the array or object whose opening byte is next; body() reads what is inside.
template <class F>
bool read_nested(TextReader& r, bool array, F&& body) {
  if (!r.enter()) return false;
  r.eat();
  bool ok = body();
  r.leave();
  return array ? r.end_array(ok) : r.end_object(ok);
}

// ---------------------------------------------------------------------------
// Shared pieces of the codec

// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "sequence",
// "map", "string \"a\"": how a value found in the wrong place is named.
std::string describe(const nlohmann::json& value);
std::string describe(const Number& n);
// A double in its shortest form that reads back exactly ("1.5", "1.0", "1e20").
std::string format_double(double v);
// Appends a JSON string with the codec's escaping.
void write_string(std::string& out, std::string_view text);
// Appends a parsed value as compact JSON (object members in the value's key order).
void write_value(std::string& out, const nlohmann::json& value);
// Reads any JSON value from text (a repeated key keeps its last value).
bool read_any(TextReader& r, nlohmann::json& out);

std::string invalid_type_text(const nlohmann::json& found, std::string_view expected);
std::string invalid_value_text(std::string_view found, std::string_view expected);

template <class T>
struct Codec;  // specialised below for every supported type

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <Integer T>
constexpr std::string_view integer_name() {
  constexpr int bits = std::numeric_limits<T>::digits + (std::is_signed_v<T> ? 1 : 0);
  if constexpr (std::is_signed_v<T>) {
    return bits == 8 ? "i8" : bits == 16 ? "i16" : bits == 32 ? "i32" : "i64";
  } else {
    return bits == 8 ? "u8" : bits == 16 ? "u16" : bits == 32 ? "u32" : "u64";
  }
}

// Reads one value of type T from the reader's position.
template <class T>
bool read(TextReader& r, T& out) {
  return Codec<T>::read(r, out);
}

// ---------------------------------------------------------------------------
// Entry points

template <class T>
Result<T> from_text(std::string_view text) {
  TextReader r(text);
  T out{};
  if (!Codec<T>::read(r, out) || !r.finish()) return korvo::error(r.error());
  return out;
}

template <class T>
Result<T> from_value(const nlohmann::json& value) {
  T out{};
  std::string err;
  if (!Codec<T>::read_value(value, out, err)) return korvo::error(std::move(err));
  return out;
}

template <class T>
void write(std::string& out, const T& value) {
  Codec<T>::write(out, value);
}

template <class T>
std::string to_text(const T& value) {
  std::string out;
  Codec<T>::write(out, value);
  return out;
}

// ---------------------------------------------------------------------------
// Codecs of the supported types

template <>
struct Codec<std::string> {
  static constexpr std::string_view expected() { return "a string"; }
  static bool read(TextReader& r, std::string& out) {
    int c = r.peek();
    if (c < 0) return r.fail_peek("EOF while parsing a value");
    if (c == '"') {
      r.eat();
      return r.read_string(out);
    }
    r.invalid_type(expected());
    return false;
  }
  static bool read_value(const nlohmann::json& v, std::string& out, std::string& err) {
    if (!v.is_string()) {
      err = invalid_type_text(v, expected());
      return false;
    }
    out = v.get_ref<const std::string&>();
    return true;
  }
  static void write(std::string& out, const std::string& v) { write_string(out, v); }
};

template <>
struct Codec<bool> {
  static constexpr std::string_view expected() { return "a boolean"; }
  static bool read(TextReader& r, bool& out) {
    int c = r.peek();
    if (c < 0) return r.fail_peek("EOF while parsing a value");
    if (c == 't') {
      r.eat();
      out = true;
      return r.read_ident("rue");
    }
    if (c == 'f') {
      r.eat();
      out = false;
      return r.read_ident("alse");
    }
    r.invalid_type(expected());
    return false;
  }
  static bool read_value(const nlohmann::json& v, bool& out, std::string& err) {
    if (!v.is_boolean()) {
      err = invalid_type_text(v, expected());
      return false;
    }
    out = v.get<bool>();
    return true;
  }
  static void write(std::string& out, bool v) { out += v ? "true" : "false"; }
};

template <Integer T>
struct Codec<T> {
  static constexpr std::string_view expected() { return integer_name<T>(); }

  // Empty when the number fits, else the error text.
  static std::string take(const Number& n, T& out) {
    using L = std::numeric_limits<T>;
    if (n.kind == Number::kUnsigned) {
      if (n.u <= static_cast<std::uint64_t>(L::max())) {
        out = static_cast<T>(n.u);
        return {};
      }
      return invalid_value_text(describe(n), expected());
    }
    if (n.kind == Number::kSigned) {
      if constexpr (std::is_signed_v<T>) {
        if (n.i >= static_cast<std::int64_t>(L::min())) {
          out = static_cast<T>(n.i);
          return {};
        }
      }
      return invalid_value_text(describe(n), expected());
    }
    return "invalid type: " + describe(n) + ", expected " + std::string(expected());
  }

  static bool read(TextReader& r, T& out) {
    int c = r.peek();
    if (c < 0) return r.fail_peek("EOF while parsing a value");
    if (c == '-' || (c >= '0' && c <= '9')) {
      if (c == '-') r.eat();
      Number n;
      if (!r.read_number(c != '-', n)) return false;
      std::string err = take(n, out);
      if (err.empty()) return true;
      r.fail_later(std::move(err));
    } else {
      r.invalid_type(expected());
    }
    r.fix_position();
    return false;
  }
  static bool read_value(const nlohmann::json& v, T& out, std::string& err) {
    Number n;
    if (v.is_number_unsigned()) {
      n.kind = Number::kUnsigned;
      n.u = v.get<std::uint64_t>();
    } else if (v.is_number_integer()) {
      n.i = v.get<std::int64_t>();
      n.kind = n.i >= 0 ? Number::kUnsigned : Number::kSigned;
      n.u = static_cast<std::uint64_t>(n.i);
    } else if (v.is_number_float()) {
      n.kind = Number::kFloat;
      n.f = v.get<double>();
    } else {
      err = invalid_type_text(v, expected());
      return false;
    }
    err = take(n, out);
    return err.empty();
  }
  static void write(std::string& out, T v) { out += std::to_string(v); }
};

template <class T>
struct Codec<std::optional<T>> {
  static constexpr std::string_view expected() { return Codec<T>::expected(); }
  static bool read(TextReader& r, std::optional<T>& out) {
    if (r.peek() == 'n') {
      r.eat();
      out.reset();
      return r.read_ident("ull");
    }
    out.emplace();
    return Codec<T>::read(r, *out);
  }
  static bool read_value(const nlohmann::json& v, std::optional<T>& out, std::string& err) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    out.emplace();
    return Codec<T>::read_value(v, *out, err);
  }
  static void write(std::string& out, const std::optional<T>& v) {
    if (v)
      Codec<T>::write(out, *v);
    else
      out += "null";
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static constexpr std::string_view expected() { return "a sequence"; }
  static bool read(TextReader& r, std::vector<T>& out) {
    int c = r.peek();
    if (c < 0) return r.fail_peek("EOF while parsing a value");
    bool ok = c == '[' ? read_nested(r, true, [&] { return read_elements(r, out); }) : r.invalid_type(expected());
    if (!ok) r.fix_position();
    return ok;
  }
  static bool read_value(const nlohmann::json& v, std::vector<T>& out, std::string& err) {
    if (!v.is_array()) {
      err = invalid_type_text(v, expected());
      return false;
    }
    out.clear();
    out.reserve(v.size());
    for (const auto& e : v) {
      out.emplace_back();
      if (!Codec<T>::read_value(e, out.back(), err)) return false;
    }
    return true;
  }
  static void write(std::string& out, const std::vector<T>& v) {
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      Codec<T>::write(out, e);
    }
    out += ']';
  }

 private:
  static bool read_elements(TextReader& r, std::vector<T>& out) {
    out.clear();
    bool first = true;
    for (;;) {
      int has = r.next_element(first);
      if (has < 0) return false;
      if (has == 0) return true;
      out.emplace_back();
      if (!Codec<T>::read(r, out.back())) return false;
    }
  }
};

template <>
struct Codec<nlohmann::json> {
  static bool read(TextReader& r, nlohmann::json& out) { return read_any(r, out); }
  static bool read_value(const nlohmann::json& v, nlohmann::json& out, std::string&) {
    out = v;
    return true;
  }
  static void write(std::string& out, const nlohmann::json& v) { write_value(out, v); }
};

template <Record R>
struct Codec<R> {
  using Spec = decltype(R::json_record());
  static constexpr Spec spec = R::json_record();
  static constexpr std::size_t N = Spec::size;
  using Indices = std::make_index_sequence<N>;

  static std::string expected() { return "struct " + std::string(spec.name); }

  static bool read(TextReader& r, R& out) {
    int c = r.peek();
    if (c < 0) return r.fail_peek("EOF while parsing a value");
    bool ok = c == '['   ? read_nested(r, true, [&] { return read_array_form(r, out, Indices{}); })
              : c == '{' ? read_nested(r, false, [&] { return read_object_form(r, out); })
                         : r.invalid_type(expected());
    if (!ok) r.fix_position();
    return ok;
  }

  static bool read_value(const nlohmann::json& v, R& out, std::string& err) {
    if (v.is_array()) return value_array_form(v, out, err, Indices{});
    if (v.is_object()) return value_object_form(v, out, err);
    err = invalid_type_text(v, expected());
    return false;
  }

  static void write(std::string& out, const R& v) {
    out += '{';
    write_fields(out, v, Indices{});
    out += '}';
  }

 private:
  template <std::size_t I>
  using FieldType = std::tuple_element_t<I, typename Spec::Types>;

  template <std::size_t I>
  static constexpr bool optional_at() {
    return IsOptional<FieldType<I>>::value;
  }

  static constexpr std::array<std::string_view, N> names() {
    return names_of(Indices{});
  }
  template <std::size_t... I>
  static constexpr std::array<std::string_view, N> names_of(std::index_sequence<I...>) {
    return {std::get<I>(spec.fields).name...};
  }

  // Index of the field named `key`, or N. Keys usually come in declaration order, so
  // the search starts after the field read last.
  static std::size_t find(std::string_view key, std::size_t hint) {
    constexpr auto all = names();
    for (std::size_t k = 0; k < N; ++k) {
      std::size_t i = hint + k < N ? hint + k : hint + k - N;
      if (all[i] == key) return i;
    }
    return N;
  }

  template <std::size_t I>
  static bool read_field(TextReader& r, R& out) {
    return Codec<FieldType<I>>::read(r, out.*(std::get<I>(spec.fields).member));
  }
  // Calls f(std::integral_constant<std::size_t, I>) for the field I == index.
  template <class F, std::size_t... I>
  static bool at(std::size_t index, F&& f, std::index_sequence<I...>) {
    bool ok = false;
    (void)((I == index ? (ok = f(std::integral_constant<std::size_t, I>{}), true) : false) || ...);
    return ok;
  }

  template <std::size_t... I>
  static bool read_array_form(TextReader& r, R& out, std::index_sequence<I...>) {
    bool first = true;
    std::size_t count = 0;
    auto one = [&](auto index) {
      constexpr std::size_t i = decltype(index)::value;
      int has = r.next_element(first);
      if (has < 0) return false;
      if (has == 0) return r.fail_later(too_short(count));
      if (!read_field<i>(r, out)) return false;
      ++count;
      return true;
    };
    return (one(std::integral_constant<std::size_t, I>{}) && ...);
  }

  static bool read_object_form(TextReader& r, R& out) {
    std::array<bool, N> seen{};
    bool first = true;
    std::size_t hint = 0;
    for (;;) {
      std::string_view key;
      int has = r.next_key(first, key);
      if (has < 0) return false;
      if (has == 0) break;
      std::size_t i = find(key, hint);
      if (i == N) {
        if (!r.read_colon() || !r.skip_value()) return false;
        continue;
      }
      if (seen[i]) return r.fail_later("duplicate field `" + std::string(key) + "`");
      seen[i] = true;
      if (!r.read_colon()) return false;
      if (!at(i, [&](auto f) { return read_field<decltype(f)::value>(r, out); }, Indices{})) return false;
      hint = i + 1;
    }
    std::string missing = check_missing(out, seen, Indices{});
    if (!missing.empty()) return r.fail_later(std::move(missing));
    return true;
  }

  // Clears absent optional fields; names the first absent required one.
  template <std::size_t... I>
  static std::string check_missing(R& out, const std::array<bool, N>& seen, std::index_sequence<I...>) {
    std::string missing;
    auto one = [&](auto index) {
      constexpr std::size_t i = decltype(index)::value;
      if (seen[i]) return;
      if constexpr (optional_at<i>()) {
        (out.*(std::get<i>(spec.fields).member)).reset();
      } else if (missing.empty()) {
        missing = "missing field `" + std::string(std::get<i>(spec.fields).name) + "`";
      }
    };
    (one(std::integral_constant<std::size_t, I>{}), ...);
    return missing;
  }

  static std::string too_short(std::size_t count) {
    return "invalid length " + std::to_string(count) + ", expected struct " + std::string(spec.name) +
           " with " + std::to_string(N) + (N == 1 ? " element" : " elements");
  }

  template <std::size_t I>
  static bool value_field(const nlohmann::json& v, R& out, std::string& err) {
    return Codec<FieldType<I>>::read_value(v, out.*(std::get<I>(spec.fields).member), err);
  }

  template <std::size_t... I>
  static bool value_array_form(const nlohmann::json& v, R& out, std::string& err, std::index_sequence<I...>) {
    auto one = [&](auto index) {
      constexpr std::size_t i = decltype(index)::value;
      if (i >= v.size()) {
        err = too_short(i);
        return false;
      }
      return value_field<i>(v[i], out, err);
    };
    if (!(one(std::integral_constant<std::size_t, I>{}) && ...)) return false;
    if (v.size() > N) {
      err = "invalid length " + std::to_string(v.size()) + ", expected fewer elements in array";
      return false;
    }
    return true;
  }

  static bool value_object_form(const nlohmann::json& v, R& out, std::string& err) {
    std::array<bool, N> seen{};
    std::size_t hint = 0;
    for (auto it = v.begin(); it != v.end(); ++it) {
      std::size_t i = find(it.key(), hint);
      if (i == N) continue;
      seen[i] = true;
      const nlohmann::json& member = it.value();
      if (!at(i, [&](auto f) { return value_field<decltype(f)::value>(member, out, err); }, Indices{}))
        return false;
      hint = i + 1;
    }
    err = check_missing(out, seen, Indices{});
    return err.empty();
  }

  template <std::size_t... I>
  static void write_fields(std::string& out, const R& v, std::index_sequence<I...>) {
    auto one = [&](auto index) {
      constexpr std::size_t i = decltype(index)::value;
      if constexpr (i > 0) out += ',';
      write_string(out, std::get<i>(spec.fields).name);
      out += ':';
      Codec<FieldType<i>>::write(out, v.*(std::get<i>(spec.fields).member));
    };
    (one(std::integral_constant<std::size_t, I>{}), ...);
  }
};

}  // namespace korvo::json
