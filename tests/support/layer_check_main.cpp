// The program that every layer check links: each object of one library, plus only the libraries
// that it declares, so an undefined reference means the library reached into a layer it may not use.
int main()
{
    return 0;
}
