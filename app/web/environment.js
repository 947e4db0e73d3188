// Runs inside the game's module before it starts: the page's settings reach the game
// as its environment, as on the desktop. VANTRELL_STORE_LINK is the link that sharing
// hands on (the page's ?link=, else the build's setting, else the page's own address).
Module.preRun = [].concat(Module.preRun || [], function () {
  if (Module.storeLink) ENV.VANTRELL_STORE_LINK = Module.storeLink;
});
