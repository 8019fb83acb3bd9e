// Leak-check suppressions for this test program: SDL2 (under the SDL 1.2 layer) keeps small
// blocks from every video start that its shutdown does not give back.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libSDL2\n";
}
