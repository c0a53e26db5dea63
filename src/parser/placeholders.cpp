// Placeholders for scene-language components that are not built yet.  Each does the least
// that lets a frame run; the change that builds a component deletes its entries here.
