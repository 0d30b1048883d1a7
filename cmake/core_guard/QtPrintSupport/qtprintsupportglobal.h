// Every Qt Print Support header includes this one first. Print Support is built
// on Qt Widgets, so core libraries refuse it too (they print through QPdfWriter
// and QPagedPaintDevice; the preview's printer is made on the windows side).
#error "A core library includes a Qt Print Support header: printers and previews belong in a windows/ folder."
