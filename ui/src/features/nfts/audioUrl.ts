/**
 * The `talvex-audio` URL of a typed path. Backslashes become "/"; the whole path goes into the
 * path component behind the fixed authority "localhost", so a drive letter ("E:") is never read
 * as a host; each segment is percent-encoded so "%", "#" and "?" in a name reach the host as
 * written. The host decodes the escapes and opens the path.
 */
export function audioUrl(typedPath: string): string {
  let path = typedPath.replace(/\\/g, '/');
  if (!path.startsWith('/')) path = '/' + path;
  const encoded = path
    .split('/')
    .map((segment) => encodeURIComponent(segment).replace(/%3A/gi, ':'))
    .join('/');
  return 'talvex-audio://localhost' + encoded;
}
