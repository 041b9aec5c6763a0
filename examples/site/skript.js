// Zeigt das heutige Datum in der Statuszeile.
function zeigeDatum() {
  var heute = new Date();
  window.status = "Heute ist der " + heute.getDate() + "." + (heute.getMonth() + 1) + "." + heute.getFullYear();
}
window.onload = zeigeDatum;
