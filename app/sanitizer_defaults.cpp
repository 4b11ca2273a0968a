// Sanitizer builds only: the runtime's defaults for every program that
// loads liboculon by name (Roadmind and its tests).
//
// The runtime of GCC up to 13 (and of LLVM up to 16) intercepts
// __tls_get_addr and takes a dynamic TLS block that begins 16 bytes into a
// page for one carrying glibc 2.19's header: it reads the two words before
// the block as its bounds.  Since glibc 2.25 those words belong to the heap,
// and LeakSanitizer's tracer then faults on the nonsense range at exit
// ("Tracer caught signal 11"; upstream: sanitizers issue 1322,
// https://github.com/google/sanitizers/issues/1322).  A program that loads
// liboculon with dlopen gets the TLS blocks of liboculon and of libjpeg on
// the heap that way, and where they land depends on what the process
// allocated before: on a desktop with the GTK platform theme installed,
// libjpeg's 8 bytes landed at that offset.  Without the interception the
// leak check does not look inside those blocks, which hold no pointer to
// the heap in these programs (they work on the process engine).
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
