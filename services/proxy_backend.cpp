#include "services/proxy_backend.h"

namespace zrz {

int16_t proxy_open(ConversionInstance&, const char*, int16_t) { return -1; }
int16_t proxy_read(ConversionInstance&, int16_t, void*, uint16_t) { return -1; }
int16_t proxy_write(ConversionInstance&, int16_t, const void*, uint16_t) { return -1; }
int16_t proxy_close(ConversionInstance&, int16_t) { return 0; }
int16_t proxy_delete(ConversionInstance&, const char*) { return 0; }
int32_t proxy_size(ConversionInstance&, const char*) { return 0; }
int32_t proxy_progress(ConversionInstance&, int16_t) { return 0; }
void serve_proxy(ConversionInstance&) {}

}  // namespace zrz
