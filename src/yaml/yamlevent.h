#pragma once

#include <yaml.h>

// One LibYAML event, owned: whatever the parser put into it is freed when the
// holder is reset or destroyed, on every path out of a read.
class YamlEvent
{
public:
    YamlEvent() = default;
    YamlEvent(const YamlEvent &) = delete;
    YamlEvent &operator=(const YamlEvent &) = delete;
    ~YamlEvent();

    // Frees the current event; the holder is then ready for the next one.
    void reset();
    // For the parser to fill; the holder takes what it receives.
    yaml_event_t *fill();

    yaml_event_type_t type() const { return _filled ? _event.type : YAML_NO_EVENT; }
    const yaml_event_t &event() const { return _event; }

private:
    yaml_event_t _event{};
    bool _filled = false;
};
