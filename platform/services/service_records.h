#pragma once
// Inside the service layer: the fields of each call's trace record, as every
// implementation writes them.

#include <cstdint>
#include <string>

namespace services {

std::string adFields();
std::string intervalFields(int seconds);
std::string screenFields(const std::string& name);
std::string eventFields(const std::string& category, const std::string& action, const std::string& label,
                        std::int64_t value);
std::string shareFields(const std::string& title, const std::string& link, const std::string& text3,
                        const std::string& text4, const std::string& text5);

}  // namespace services
