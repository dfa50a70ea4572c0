// The zoomable photo mosaic: shows the deep-zoom pyramid of mosaic_files/
// fitted to the window, tells the mosaic's print size and offers it for
// download, and names the photo under the mouse once the cells are large
// enough to see. Everything it loads lies in this folder.
(function () {
  "use strict";
  var m = window.zorbelMosaic;
  var label = document.getElementById("photo-name");
  if (!m || typeof OpenSeadragon === "undefined") {
    label.textContent = "The mosaic's files are incomplete (cells.js or the viewer is missing).";
    return;
  }
  if (m.title) document.title = m.title + " \u2013 photo mosaic";
  // The pyramid's deepest level is `detail` times the mosaic; the cells are
  // in pixels of the mosaic.
  var detail = Math.max(1, m.detail || 1);

  // Numbers with thin groups of three, as people read them.
  function grouped(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, "\u2009");
  }
  function bytes(n) {
    if (n >= 1048576) return (n / 1048576).toFixed(1) + " MB";
    return Math.max(1, Math.round(n / 1024)) + " KB";
  }
  function describeMosaic() {
    var parts = [grouped(m.width) + " \u00d7 " + grouped(m.height) + " pixels"];
    if (m.ppi > 0) {
      var cm = function (px) { return (px / m.ppi * 2.54).toFixed(1); };
      var inch = function (px) { return (px / m.ppi).toFixed(1); };
      parts.push("prints " + cm(m.width) + " \u00d7 " + cm(m.height) + " cm (" + inch(m.width) + " \u00d7 " +
                 inch(m.height) + " in) at " + m.ppi + " PPI");
    }
    var photos = (m.photos || []).length, cellCount = Math.floor((m.cells || []).length / 5);
    parts.push(grouped(photos) + (photos === 1 ? " photo" : " photos") + " in " + grouped(cellCount) +
               (cellCount === 1 ? " cell" : " cells"));
    return parts.join(" \u00b7 ");
  }
  document.getElementById("mosaic-title").textContent = m.title || "Photo mosaic";
  document.getElementById("mosaic-facts").textContent = describeMosaic();
  var download = document.getElementById("download");
  if (m.download) {
    download.href = m.download;
    download.textContent = "Download the mosaic (JPEG" + (m.downloadBytes ? ", " + bytes(m.downloadBytes) : "") + ")";
  } else {
    download.parentNode.removeChild(download);
  }

  var viewer = OpenSeadragon({
    id: "mosaic",
    prefixUrl: "viewer/images/",
    // The canvas drawer shows tiles read from file:// pages, which a WebGL
    // drawer may not use.
    drawer: "canvas",
    tileSources: {
      Image: {
        xmlns: "http://schemas.microsoft.com/deepzoom/2008",
        Url: m.tiles,
        Format: m.format,
        Overlap: String(m.overlap),
        TileSize: String(m.tileSize),
        Size: { Width: String(m.width * detail), Height: String(m.height * detail) }
      }
    },
    showRotationControl: false,
    // At full zoom a mosaic pixel is at least 4 screen pixels; a detailed
    // pyramid is shown there with its own pixels.
    maxZoomPixelRatio: Math.max(1, 4 / detail),
    visibilityRatio: 0.5,
    animationTime: 0.8
  });

  // Cells in buckets of about one cell, each holding the cells that meet it
  // in drawing order, so the last one holding a point is the one on top.
  var cells = m.cells || [];
  var count = Math.floor(cells.length / 5);
  var bw = count ? Math.max(8, cells[2]) : 64;
  var bh = count ? Math.max(8, cells[3]) : 64;
  var columns = Math.max(1, Math.ceil(m.width / bw));
  var rows = Math.max(1, Math.ceil(m.height / bh));
  var buckets = new Array(columns * rows);
  var smallest = Infinity;
  for (var i = 0; i < count; i++) {
    var x = cells[5 * i], y = cells[5 * i + 1], w = cells[5 * i + 2], h = cells[5 * i + 3];
    if (w <= 0 || h <= 0) continue;
    smallest = Math.min(smallest, w, h);
    var c0 = Math.max(0, Math.floor(x / bw)), c1 = Math.min(columns - 1, Math.floor((x + w - 1) / bw));
    var r0 = Math.max(0, Math.floor(y / bh)), r1 = Math.min(rows - 1, Math.floor((y + h - 1) / bh));
    for (var r = r0; r <= r1; r++)
      for (var c = c0; c <= c1; c++) {
        var k = r * columns + c;
        (buckets[k] || (buckets[k] = [])).push(i);
      }
  }

  // The index of the cell on top at mosaic pixel (x, y), or -1.
  function cellAt(x, y) {
    if (x < 0 || y < 0 || x >= m.width || y >= m.height) return -1;
    var list = buckets[Math.floor(y / bh) * columns + Math.floor(x / bw)];
    if (!list) return -1;
    for (var k = list.length - 1; k >= 0; k--) {
      var j = 5 * list[k];
      if (x >= cells[j] && x < cells[j] + cells[j + 2] && y >= cells[j + 1] && y < cells[j + 1] + cells[j + 3])
        return list[k];
    }
    return -1;
  }

  // Screen pixels per mosaic pixel at the current view.
  function scale() {
    var item = viewer.world.getItemAt(0);
    return item ? item.viewportToImageZoom(viewer.viewport.getZoom(true)) * detail : 0;
  }

  var mouse = null;  // the mouse over the viewer, in element pixels
  function describe() {
    if (!mouse || !viewer.world.getItemAt(0)) return "";
    var p = viewer.viewport.viewerElementToImageCoordinates(mouse);
    var x = Math.floor(p.x / detail), y = Math.floor(p.y / detail);
    if (x < 0 || y < 0 || x >= m.width || y >= m.height) return "";
    if (!count) return "";
    if (scale() * smallest < 24) return "Zoom in to see the name of each photo";
    var i = cellAt(x, y);
    if (i < 0) return "";
    var j = 5 * i;
    return m.photos[cells[j + 4]] + " \u2014 at " + cells[j] + ", " + cells[j + 1] + " (" +
        cells[j + 2] + " \u00d7 " + cells[j + 3] + " pixels of " + m.width + " \u00d7 " + m.height + ")";
  }
  function update() {
    var text = describe();
    if (label.textContent !== text) label.textContent = text;
  }

  // Listened to before the viewer's own handlers see the events.
  viewer.element.addEventListener("pointermove", function (e) {
    var box = viewer.element.getBoundingClientRect();
    mouse = new OpenSeadragon.Point(e.clientX - box.left, e.clientY - box.top);
    update();
  }, true);
  viewer.element.addEventListener("pointerleave", function () { mouse = null; update(); }, true);
  viewer.addHandler("animation", update);
  viewer.addHandler("animation-finish", update);
  // The viewer's keys (+ and - zoom, 0 goes home, the arrows pan) work on
  // its canvas, which has the keyboard from the start.
  viewer.addOnceHandler("open", function () { viewer.canvas.focus(); });

  // For tests and pages that embed the mosaic.
  window.zorbelViewer = viewer;
  window.zorbelDetail = detail;
  window.zorbelCellAt = cellAt;
})();
