// The gateway's HTTP API as the page uses it: commands with the answer that
// says whether the device showed them, the event feed, the login. Paths are
// relative, so the page works under any host name the gateway is reached by;
// the login cookie goes with every request, never a token in a URL.

async function send(method, path, body) {
  const init = { method, credentials: 'same-origin', headers: {} };
  if (body !== undefined) {
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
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

// The event feed; `on` holds a handler per event name and `error`/`open`.
// EventSource reconnects by itself after the gateway went away.
export function openFeed(on) {
  const feed = new EventSource('api/v1/events');
  for (const name of ['status', 'link', 'command']) {
    feed.addEventListener(name, (e) => on[name]?.(JSON.parse(e.data)));
  }
  feed.onopen = () => on.open?.();
  feed.onerror = () => on.error?.(feed.readyState === EventSource.CLOSED);
  return feed;
}
