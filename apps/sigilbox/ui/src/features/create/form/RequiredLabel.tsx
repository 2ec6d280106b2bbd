export function RequiredLabel({ title }: { title: string }) {
  return (
    <span className="text-[13px] text-[#DFE1E5]">
      {title}
      <span className="text-[#6C9DFF]">*</span>
    </span>
  );
}
