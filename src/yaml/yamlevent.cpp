#include "yamlevent.h"

YamlEvent::~YamlEvent()
{
    reset();
}

void YamlEvent::reset()
{
    if (_filled)
        yaml_event_delete(&_event);
    _event = yaml_event_t{};
    _filled = false;
}

yaml_event_t *YamlEvent::fill()
{
    reset();
    // Deleting an event the parser left untouched is harmless: it is zeroed.
    _filled = true;
    return &_event;
}
