// The only way the page reaches the host: a script message answered with a Promise.

/** Calls a host command; resolves with its JSON value or rejects with exactly the host's error string. */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.talvex;
  if (handler === undefined) throw new Error('host bridge unavailable');
  try {
    return (await handler.postMessage({ cmd, args })) as T;
  } catch (error) {
    throw new Error(error instanceof Error ? error.message : String(error));
  }
}

type HostEventHandler = (payload: unknown) => void;
const eventHandlers = new Map<string, Set<HostEventHandler>>();

declare global {
  interface Window {
    __talvexHostEvent?: (name: string, payload: unknown) => void;
  }
}

/** Listens to one host event (for example the updater's download events); answers the remover. */
export function onHostEvent(name: string, handler: HostEventHandler): () => void {
  // The host calls this function by name with the event's name and its parsed JSON value.
  window.__talvexHostEvent ??= (eventName, payload) => {
    for (const h of eventHandlers.get(eventName) ?? []) h(payload);
  };
  let set = eventHandlers.get(name);
  if (set === undefined) eventHandlers.set(name, (set = new Set()));
  set.add(handler);
  return () => set.delete(handler);
}
