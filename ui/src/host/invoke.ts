// The only way the page reaches the host. The page posts the JSON text of {cmd, args} and
// gets the JSON text of the answer back, so members keep the order the host wrote them in.
// Two channels, chosen by what the window offers at run time:
// - WebKitGTK: window.webkit.messageHandlers.talvex.postMessage(text) answers a promise that
//   resolves with the value's JSON text or rejects with the host's error string;
// - WebView2: window.chrome.webview.postMessage(id + ' ' + text); the host posts back the
//   JSON text {"id", "ok": value} or {"id", "err": text}, and host events as
//   {"event": name, "payload": value}.

type HostEventHandler = (payload: unknown) => void;
const eventHandlers = new Map<string, Set<HostEventHandler>>();

function deliverEvent(name: string, payload: unknown): void {
  for (const h of eventHandlers.get(name) ?? []) h(payload);
}

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: Error) => void;
}
const pending = new Map<number, Pending>();
let nextId = 1;
let listening = false;

/** One message from the WebView2 host: a reply to a call, or a host event. */
export function receiveHostMessage(text: unknown): void {
  if (typeof text !== 'string') return;
  let message: { id?: unknown; ok?: unknown; err?: unknown; event?: unknown; payload?: unknown };
  try {
    message = JSON.parse(text);
  } catch {
    return;
  }
  if (message === null || typeof message !== 'object') return;
  if (typeof message.event === 'string') {
    deliverEvent(message.event, message.payload);
    return;
  }
  if (typeof message.id !== 'number') return;
  const call = pending.get(message.id);
  if (call === undefined) return;
  pending.delete(message.id);
  if ('err' in message) call.reject(new Error(String(message.err)));
  else call.resolve(message.ok);
}

function webview2(): WebView2Channel | undefined {
  return window.chrome?.webview;
}

function listen(channel: WebView2Channel): void {
  if (listening) return;
  channel.addEventListener('message', (e) => receiveHostMessage(e.data));
  listening = true;
}

/** Calls a host command; resolves with its JSON value or rejects with exactly the host's error string. */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const text = JSON.stringify({ cmd, args });
  const channel = webview2();
  if (channel !== undefined) {
    listen(channel);
    const id = nextId++;
    return new Promise<T>((resolve, reject) => {
      pending.set(id, { resolve: resolve as (v: unknown) => void, reject });
      channel.postMessage(`${id} ${text}`);
    });
  }
  const handler = window.webkit?.messageHandlers?.talvex;
  if (handler === undefined) throw new Error('host bridge unavailable');
  let answer: unknown;
  try {
    answer = await handler.postMessage(text);
  } catch (error) {
    throw new Error(error instanceof Error ? error.message : String(error));
  }
  return JSON.parse(answer as string) as T;
}

declare global {
  interface Window {
    __talvexHostEvent?: (name: string, payload: unknown) => void;
  }
}

/** Listens to one host event (for example the updater's download events); answers the remover. */
export function onHostEvent(name: string, handler: HostEventHandler): () => void {
  // WebKitGTK calls this function by name with the event's name and its parsed JSON value;
  // WebView2 posts events on the message channel.
  window.__talvexHostEvent ??= deliverEvent;
  const channel = webview2();
  if (channel !== undefined) listen(channel);
  let set = eventHandlers.get(name);
  if (set === undefined) eventHandlers.set(name, (set = new Set()));
  set.add(handler);
  return () => set.delete(handler);
}
