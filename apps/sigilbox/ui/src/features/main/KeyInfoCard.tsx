import { NOT_AVAILABLE, type KeyDetails } from '../../lib/types';

const LINES: [string, keyof KeyDetails][] = [
  ['Verified By : ', 'verifiedBy'],
  ['Identity : ', 'identity'],
  ['Country : ', 'country'],
  ['State : ', 'state'],
  ['City : ', 'city'],
  ['Organization : ', 'organization'],
  ['Expires On : ', 'expiresOn'],
  ['Key file location : ', 'keyFileLocation'],
];

export function KeyInfoCard({ keyFileInfo }: { keyFileInfo: KeyDetails }) {
  return (
    <div className="rounded-[4px] bg-[#393E445C] p-3 text-[12px] leading-4 text-[#989AA0]">
      {LINES.map(([label, field]) => (
        // Shown whole: a long value (a key file's path, with no blank to break at) wraps anywhere.
        <div key={field} className="wrap-anywhere">
          {label + (keyFileInfo[field] || NOT_AVAILABLE)}
        </div>
      ))}
    </div>
  );
}
