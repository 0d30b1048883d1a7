// Every Qt Widgets header includes this one first. Core libraries search this
// folder before Qt's, so a widget header in a core file stops the build here.
#error "A core library includes a Qt Widgets header: windows code belongs in a windows/ folder."
