// Default AddressSanitizer options of the transport test binary. These tests load GnuTLS and
// libgcrypt at run time; the sanitizer's tracking of their dynamic thread-local blocks
// (__tls_get_addr) can hand the leak checker a stale block at exit, which then crashes its
// tracer ("Tracer caught signal 11") depending on the binary's layout. Leak checking itself
// stays on; an ASAN_OPTIONS setting still overrides this.
extern "C" const char* __asan_default_options();
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
