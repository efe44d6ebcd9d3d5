// QVParser: makes reduced configuration documents that keep only the probes
// the user selects. It takes no arguments of its own; QApplication removes
// the ones it knows.
#include "Parser/ParserDialog.h"
#include "Tools/ToolProgram.h"

int main(int argc, char* argv[])
{
    return Orvik::Tools::ToolMain<Orvik::Parser::CParserDialog>(
        argc, argv, {"QVParser", "", "Makes reduced Quorvane configuration documents keeping the probes you select."});
}
