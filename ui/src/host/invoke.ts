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
