// The gateway's HTTP API as the page uses it: commands with the answer that
// says whether the device showed them, the event feed, the login. Paths are
// relative, so the page works under any host name the gateway is reached by;
// the login cookie goes with every request, never a token in a URL.

async function send(method, path, body, type = 'application/json') {
  const init = { method, credentials: 'same-origin', headers: {} };
  if (body !== undefined) {
    init.headers['Content-Type'] = type;
    init.body = type === 'application/json' ? JSON.stringify(body) : body;
  }
  let response;
  try {
    response = await fetch(path, init);
  } catch {
    return { status: 0, body: { error: 'the gateway does not answer' } };
  }
  const data = await response.json().catch(() => ({}));
  return { status: response.status, body: data };
}

export const getJson = (path) => send('GET', path);

// One controller command; its answer: 200 shown by the device, 504 not shown
// in time, 503 device offline, 400 refused.
export const command = (name, args = []) => send('POST', 'api/v1/command', { command: name, args });

export const login = (token) => send('POST', 'api/v1/login', { token });

// Salvos: taken like a command (200 shown, 504 not shown, 503 offline);
// stored from the device's current routing.
export const takeSalvo = (name) => send('POST', `api/v1/salvos/${encodeURIComponent(name)}/take`, {});
export const storeSalvo = (name) => send('POST', `api/v1/salvos/${encodeURIComponent(name)}/store`, {});

// Input labels the gateway keeps: some of them as {"N": text}, or a CSV file.
export const putInputLabels = (labels) => send('PUT', 'api/v1/labels', { inputs: labels });
export const putInputLabelsCsv = (text) => send('PUT', 'api/v1/labels', text, 'text/csv');

// The event feed; `on` holds a handler per event name and `error`/`open`.
// EventSource reconnects by itself after the gateway went away.
export function openFeed(on) {
  const feed = new EventSource('api/v1/events');
  for (const name of ['status', 'link', 'command', 'salvo']) {
    feed.addEventListener(name, (e) => on[name]?.(JSON.parse(e.data)));
  }
  feed.onopen = () => on.open?.();
  feed.onerror = () => on.error?.(feed.readyState === EventSource.CLOSED);
  return feed;
}
