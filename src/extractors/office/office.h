#pragma once
#include <string>
#include <string_view>

// The properties of one package part: the core properties ("docProps/core.xml")
// and the application properties ("docProps/app.xml") decode into the same record.
struct OfficeProps {
    std::string Title;
    std::string Creator;
    std::string Subject;
    std::string Description;
    std::string LastModifiedBy;
    std::string Created;
    std::string Modified;
    std::string Application;
    std::string Pages;
    std::string Words;
    std::string Characters;
};

OfficeProps decodeOfficeProps(std::string_view xml);
