/* The floor of starting a command-line program: one that does nothing. */
int main(void)
{
    return 0;
}
