#pragma once
// Injection point markers. In: from the scene's injection list, exact class.
// Get: from the component's own scene object. GetChild: from the object or
// any descendant, inactive ones included. In wins over Get, Get over GetChild.
namespace Template::Scripts::DI {
struct In {};
struct Get {};
struct GetChild {};
}  // namespace Template::Scripts::DI
