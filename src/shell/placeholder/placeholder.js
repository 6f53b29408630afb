// Stand-in page until the real UI is built: proves the bridge answers.
window.webkit.messageHandlers.talvex
  .postMessage(JSON.stringify({ cmd: 'check_wallet_exists', args: {} }))
  .then((t) => JSON.parse(t))
  .then((v) => { document.getElementById('status').textContent = 'wallet exists: ' + v; })
  .catch((e) => { document.getElementById('status').textContent = 'error: ' + (e && e.message ? e.message : e); });
