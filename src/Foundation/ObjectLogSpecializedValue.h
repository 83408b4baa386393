#pragma once

#include "Foundation/ObjectLogger.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace Log {

// How a type is dumped; chosen at compile time from what the type offers.
enum ESpecialization : int {
  esLogMember = 0,     // class with `void log(Log::ObjectLogger&) const`
  esLogFunction = 1,   // free `log(Log::ObjectLogger&, const T&)` found by argument lookup
  esMap = 2,           // std::map and other key/value containers
  esSmartPointer = 3,  // std::shared_ptr / std::unique_ptr to something dumpable
  esPointer = 4,       // raw pointer to something dumpable
  esStreamable = 5,    // anything with a stream operator (numbers, texts, enumerations...)
  esIterable = 6,      // other containers of dumpable elements
};

namespace detail {

template <typename T>
concept HasLogMember = requires(const T& value, ObjectLogger& logger) { value.log(logger); };
template <typename T>
concept HasLogFunction = requires(const T& value, ObjectLogger& logger) { log(logger, value); };

template <typename T>
concept MapLike = requires { typename T::key_type; typename T::mapped_type; } &&
                  requires(const T& m) { m.begin(); m.end(); m.size(); };

template <typename T>
struct OwningPointer : std::false_type {};
template <typename T>
struct OwningPointer<std::shared_ptr<T>> : std::true_type {};
template <typename T, typename D>
struct OwningPointer<std::unique_ptr<T, D>> : std::bool_constant<!std::is_array_v<T>> {};

template <typename T>
inline constexpr bool isCharType = std::is_same_v<T, char> || std::is_same_v<T, wchar_t>;
// Texts and single characters, including those whose ostream operator is deleted.
template <typename T>
inline constexpr bool isTextLike =
    isCharType<T> || std::is_same_v<T, std::wstring> ||
    (std::is_pointer_v<T> && isCharType<std::remove_cv_t<std::remove_pointer_t<T>>>) ||
    (std::is_array_v<T> && isCharType<std::remove_cv_t<std::remove_extent_t<T>>>);

template <typename T>
concept Iterable = requires(const T& c) {
  std::begin(c);
  std::end(c);
};

template <typename T>
constexpr int specializationOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (HasLogMember<U>) {
    return esLogMember;
  } else if constexpr (HasLogFunction<U>) {
    return esLogFunction;
  } else if constexpr (isTextLike<U>) {
    return esStreamable;
  } else if constexpr (MapLike<U>) {
    return specializationOf<typename U::key_type>() >= 0 && specializationOf<typename U::mapped_type>() >= 0
               ? esMap
               : -1;
  } else if constexpr (OwningPointer<U>::value) {
    if constexpr (specializationOf<typename U::element_type>() >= 0) return esSmartPointer;
    else if constexpr (OstreamWritable<U>) return esStreamable;
    else return -1;
  } else if constexpr (std::is_pointer_v<U>) {
    using P = std::remove_cv_t<std::remove_pointer_t<U>>;
    if constexpr (!std::is_void_v<P> && !std::is_function_v<P>) {
      if constexpr (specializationOf<P>() >= 0) return esPointer;
      else return esStreamable;
    } else {
      return esStreamable;  // the address
    }
  } else if constexpr (std::is_array_v<U>) {
    return specializationOf<std::remove_extent_t<U>>() >= 0 ? esIterable : -1;
  } else if constexpr (OstreamWritable<U> || std::is_enum_v<U> || std::is_arithmetic_v<U>) {
    return esStreamable;
  } else if constexpr (Iterable<U>) {
    using E = std::remove_cvref_t<decltype(*std::begin(std::declval<const U&>()))>;
    return specializationOf<E>() >= 0 ? esIterable : -1;
  } else {
    return -1;
  }
}

template <typename T>
const void* objectAddress(const T* value) {
  if constexpr (std::is_polymorphic_v<T>) return dynamic_cast<const void*>(value);
  else return static_cast<const void*>(value);
}

}  // namespace detail

template <typename T>
inline constexpr bool isLoggable = detail::specializationOf<T>() >= 0;

// Dumps one value through the specialisation its type selects. Holds a
// pointer to the value, not a copy.
template <typename T, ESpecialization N>
class ObjectLogSpecializedValue;

template <typename T>
void logValue(ObjectLogger& logger, const T& value);

template <typename T>
class ObjectLogSpecializedValue<T, esLogMember> {
public:
  explicit ObjectLogSpecializedValue(const T& value) : FValue(&value) {}
  void sendToLogger(ObjectLogger& logger) const {
    // typeid of the object: the dynamic type for polymorphic classes.
    if (logger.beginObject(typeid(*FValue).name(), detail::objectAddress(FValue))) {
      FValue->log(logger);
      logger.endObject();
    }
  }

private:
  const T* FValue;
};

template <typename T>
class ObjectLogSpecializedValue<T, esLogFunction> {
public:
  explicit ObjectLogSpecializedValue(const T& value) : FValue(&value) {}
  void sendToLogger(ObjectLogger& logger) const {
    if (logger.beginObject(typeid(T).name(), FValue)) {
      log(logger, *FValue);
      logger.endObject();
    }
  }

private:
  const T* FValue;
};

template <typename T>
class ObjectLogSpecializedValue<T, esMap> {
public:
  explicit ObjectLogSpecializedValue(const T& value) : FValue(&value) {}
  void sendToLogger(ObjectLogger& logger) const {
    const auto [proceed, limit] = logger.beginMap(FValue->size(), typeid(typename T::key_type).name(),
                                                  typeid(typename T::mapped_type).name(), FValue);
    if (!proceed) return;
    std::size_t written = 0;
    for (const auto& entry : *FValue) {
      if (written >= limit) break;
      logger.mapEntrySeparator();
      logger.beginMapEntry();
      logValue(logger, entry.first);
      logger.mapKeyValueSeparator();
      logger.beginMapValue();
      logValue(logger, entry.second);
      logger.endMapValue();
      logger.endMapEntry();
      ++written;
    }
    logger.endMap();
  }

private:
  const T* FValue;
};

template <typename T>
class ObjectLogSpecializedValue<T, esSmartPointer> {
public:
  explicit ObjectLogSpecializedValue(const T& value) : FValue(&value) {}
  void sendToLogger(ObjectLogger& logger) const {
    using P = typename T::element_type;
    const P* pointee = FValue->get();
    logger.beginSmartPointer(typeid(P).name(), pointee);
    if (pointee) logValue(logger, *pointee);
    else logger.nullSmartPointer();
    logger.endSmartPointer();
  }

private:
  const T* FValue;
};

template <typename T>
class ObjectLogSpecializedValue<T, esPointer> {
public:
  explicit ObjectLogSpecializedValue(const T& value) : FValue(&value) {}
  void sendToLogger(ObjectLogger& logger) const {
    using P = std::remove_cv_t<std::remove_pointer_t<T>>;
    const P* pointee = *FValue;
    logger.beginPointer(typeid(P).name(), pointee);
    if (pointee) logValue(logger, *pointee);
    else logger.nullPointer();
    logger.endPointer();
  }

private:
  const T* FValue;
};

template <typename T>
class ObjectLogSpecializedValue<T, esStreamable> {
public:
  explicit ObjectLogSpecializedValue(const T& value) : FValue(&value) {}
  void sendToLogger(ObjectLogger& logger) const {
    logger.beginValue(typeid(T).name());
    if constexpr (std::is_array_v<T>) logger.setStreamable(static_cast<const std::remove_extent_t<T>*>(*FValue));
    else logger.setStreamable(*FValue);
    logger.endValue();
  }

private:
  const T* FValue;
};

template <typename T>
class ObjectLogSpecializedValue<T, esIterable> {
public:
  explicit ObjectLogSpecializedValue(const T& value) : FValue(&value) {}
  void sendToLogger(ObjectLogger& logger) const {
    using E = std::remove_cvref_t<decltype(*std::begin(*FValue))>;
    // A tree's size is known; walking it to count made every record about a
    // large set (a search cache's found positions) as slow as the set is long.
    std::size_t count = 0;
    if constexpr (requires { FValue->size(); }) count = static_cast<std::size_t>(FValue->size());
    else count = static_cast<std::size_t>(std::distance(std::begin(*FValue), std::end(*FValue)));
    const auto [proceed, limit] = logger.beginIterable(count, typeid(E).name(), FValue);
    if (!proceed) return;
    std::size_t written = 0;
    for (const auto& element : *FValue) {
      if (written >= limit) break;
      logger.iterableElementSeparator();
      logValue(logger, element);
      logger.endIterableElement();
      ++written;
    }
    logger.endIterable();
  }

private:
  const T* FValue;
};

template <typename T>
void logValue(ObjectLogger& logger, const T& value) {
  static_assert(isLoggable<T>,
                "this type cannot be logged: give it `void log(Log::ObjectLogger&) const`, a stream operator, "
                "or make it a container of loggable elements");
  using U = std::remove_cv_t<T>;
  ObjectLogSpecializedValue<U, static_cast<ESpecialization>(detail::specializationOf<U>())>(value).sendToLogger(
      logger);
}

// Writes one named field of a `log` member: logField(logger, "FState", FState).
// detailed shows every element of the collections inside the field.
template <typename T>
void logField(ObjectLogger& logger, const std::string& name, const T& value, bool detailed = false) {
  logger.beginField(name, detailed);
  logValue(logger, value);
  logger.endField();
}

}  // namespace Log
