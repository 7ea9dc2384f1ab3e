// Idtload.so: the reader factory.
#include "IdtReaderObjects.h"
#include "platform/Export.h"

PLATFORM_EXPORT int32_t CreateIdtloadInstance(IdtReader** reader, QObject* logTarget) {
    // A null out-pointer answers 0 and creates no reader; otherwise *reader gets one and 1 is
    // answered.
    if (reader == nullptr) return 0;
    *reader = new idtload::ReaderObject(logTarget);
    return 1;
}
