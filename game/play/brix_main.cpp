// The game's entry, called by the engine's process entry.
int SDL_main(int, char **)
{
    return 0;
}
